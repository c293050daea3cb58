#include "host/sdl/sdl_audio.h"

#include <utility>

namespace {

constexpr int kRate = 48000;
// 5.3 ms: with the lead the wave puts on top, a change reaches the device
// well within 20 ms. A power of two: SDL 2.26 overruns its own silence
// buffer for other sizes.
constexpr int kBufferSamples = 256;

}  // namespace

// Audio is opened on its own: with no sound device SDL may initialise its
// audio and then fail to open a device. Either way the game plays silent.
SdlAudio::SdlAudio(int volume, std::function<uint64_t()> now, FILE* log)
    : now_(std::move(now)), log_(log) {
  if (volume == 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted = {};
  wanted.freq = kRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  wanted.callback = Fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained = {};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (!device_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  wave_ = std::make_unique<SpeakerWave>(obtained.freq, obtained.samples, VolumeAmplitude(volume));
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (!device_) return;
  {
    // A callback asleep holds SDL's lock on the device: wake it first.
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_one();
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Speaker(uint64_t time, uint32_t divisor) {
  if (!device_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    changes_.push_back({time, divisor});
  }
  wake_.notify_one();
}

void SdlAudio::Stand(bool standing) {
  if (!device_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    standing_ = standing;
  }
  wake_.notify_one();
}

void SdlAudio::Fill(void* self, Uint8* stream, int bytes) {
  SdlAudio* audio = static_cast<SdlAudio*>(self);
  SpeakerWave& wave = *audio->wave_;
  {
    std::unique_lock<std::mutex> lock(audio->mutex_);
    const auto asleep = [audio, &wave] {
      return !audio->closing_ && (audio->standing_ || (wave.Resting() && audio->changes_.empty()));
    };
    if (asleep()) {
      if (audio->log_) std::fprintf(audio->log_, "audio rest\n");
      audio->wake_.wait(lock, [&asleep] { return !asleep(); });
      // The device ran dry meanwhile and plays this buffer next.
      wave.Resume();
    }
    for (const auto& [time, divisor] : audio->changes_) wave.Change(time, divisor);
    audio->changes_.clear();
  }
  const uint64_t now = audio->now_();
  if (audio->log_) {
    std::fprintf(audio->log_, "audio %.6f %llu\n", double(now) / kMachineHz,
                 static_cast<unsigned long long>(wave.played()));
  }
  wave.Render(now, reinterpret_cast<int16_t*>(stream), bytes / 2);
}
