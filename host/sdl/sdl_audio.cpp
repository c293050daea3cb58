#include "host/sdl/sdl_audio.h"

#include <algorithm>
#include <cstring>
#include <utility>

#ifdef __linux__
#include <pthread.h>
#endif

#include "host/sdl/sdl_quiet.h"

namespace {

constexpr int kRate = 48000;
// 5.3 ms, for every driver the two below do not name: with the lead the wave puts
// on top, a change reaches the device well within 20 ms. A power of two:
// SDL 2.26 overruns its own silence buffer for other sizes where it plays
// through it (its dummy driver crashed at exit with 240).
constexpr int kBufferSamples = 256;
// PipeWire runs its graph at the quantum the stream asks for, and plays a
// buffer a quantum after it is taken: 2.7 ms buffers bring a change to the
// sink in some 10 ms with the lead's extra cycle (Open), where 5.3 ms would
// take 13 without it. The audio thread wakes twice as often while a tone
// sounds.
constexpr int kPipeWireSamples = 128;
// SDL's disk driver has no clock of its own: it sleeps whole milliseconds
// between buffers, 5 for 256 samples, and so runs some per cent fast, which
// would cost every cue the lead a fast device needs over the longest tone.
// A buffer of whole milliseconds keeps it near the wall clock, a little
// slow; it writes what it takes as it is, whatever its size (the dummy
// driver, which plays nothing, does not).
constexpr int kDiskSamples = kRate / 200;

bool Driver(const char* name) {
  const char* driver = SDL_GetCurrentAudioDriver();
  return driver && std::strcmp(driver, name) == 0;
}

bool PipeWire() {
  return Driver("pipewire");
}

int BufferSamples() {
  if (PipeWire()) return kPipeWireSamples;
  if (Driver("disk")) return kDiskSamples;
  return kBufferSamples;
}
// Beyond a buffer, the lead covers a change that reaches the audio thread
// after its machine time: the machine wakes for it some 0.1 ms late, under
// load up to 0.7 ms.
constexpr int kMarginSamples = kRate * 3 / 2000;  // 1.5 ms
// The device rests once the speaker has been silent this long: the lead
// and what a sound server holds (28 ms on pulseaudio) have played out by
// then, so a tone's tail is heard before the callback sleeps, and the
// device wakes again on the next change. Each cue costs the audio thread
// its tone and this: a quarter of a second, as the page rests, would wake
// it some 40 times more a cue on the disk driver's 5 ms buffers.
constexpr int kRestSamples = kRate / 25;  // 40 ms

using namespace std::chrono_literals;
// A playing device takes a buffer every few milliseconds; one that has taken
// none for this long is gone.
constexpr auto kStall = 100ms;
// The waits between tries to open a new device: soon after the loss (a
// restarting server is back within a second or two), then once a second.
constexpr auto kFirstTry = 100ms;
constexpr auto kLastTry = 1000ms;
// Changes older than this, machine time, are not played late on a new
// device: a cue from before is better lost than heard out of its place.
constexpr uint64_t kReplay = kMachineHz * 3 / 10;
// A new stream is tied to its sink by the sound server a moment after it
// opens, and what it plays before is lost: the changes played late wait
// this long, however many buffers it takes meanwhile.
constexpr auto kReplayAfter = 160ms;
// How long the start waits for the first open, and the end for the keeper.
// Both well within the quit signals' grace; an open takes some 50 ms.
constexpr auto kFirstOpenWait = 1000ms;
constexpr auto kEndWait = 500ms;

}  // namespace

// Audio is opened on its own: with no sound device SDL may initialise its
// audio and then fail to open a device. Either way the game plays silent.
// The device is opened by the keeper: SDL 2.26's pipewire driver waits for
// good in the open while PipeWire runs without its session manager, and
// the window must show and play all the same.
SdlAudio::SdlAudio(int volume, std::function<uint64_t()> now, FILE* log)
    : now_(std::move(now)), log_(log), amplitude_(VolumeAmplitude(volume)) {
  if (volume == 0) return;
  std::string error;
  {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
    } else {
      keeper_ = std::thread([this] {
#ifdef __linux__
        // Named, so that its wake-ups can be told from the game's.
        pthread_setname_np(pthread_self(), "sound keeper");
#endif
        Keep();
        // SDL keeps the thread's last error for it until told.
        SDL_TLSCleanup();
      });
      std::unique_lock<std::mutex> lock(mutex_);
      // An open that is over at once leaves the start as it was: the
      // first cue is played on time.
      if (!watch_.wait_for(lock, kFirstOpenWait, [this] { return first_ != kOpening; })) {
        first_ = kLate;
      }
      error = first_error_;
    }
  }
  if (first_ == kOpen) return;
  if (first_ == kLate) {
    std::fprintf(stderr,
                 "falldowns: the sound device is slow to open; the game plays silent until it "
                 "does\n");
    return;
  }
  if (keeper_.joinable()) {
    keeper_.join();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::fprintf(stderr, "falldowns: no sound device (%s): the game plays silent\n", error.c_str());
}

SdlAudio::~SdlAudio() {
  // Left behind, a keeper held in an open must never come back to this.
  if (!Close()) keeper_.detach();
}

bool SdlAudio::Close() {
  if (!keeper_.joinable()) return true;
  {
    // A callback asleep holds SDL's lock on the device: wake it first.
    std::unique_lock<std::mutex> lock(mutex_);
    ending_ = true;
    closing_ = true;
    wake_.notify_one();
    watch_.notify_one();
    // A keeper held in an open that never ends is left there.
    if (!watch_.wait_for(lock, kEndWait, [this] { return kept_; })) return false;
  }
  keeper_.join();
  if (device_) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return true;
}

bool SdlAudio::Open(std::string* error) {
  SDL_AudioSpec wanted = {};
  wanted.freq = kRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = BufferSamples();
  wanted.callback = Fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained = {};
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (!device) {
    *error = SDL_GetError();
    return false;
  }
  // On PipeWire the lead holds a cycle more: a woken cue then comes after
  // the graph's first cycle on its own, which shows the cycle it played the
  // wake's burst on (a wake at the edge of a cycle may go to either).
  const bool pipewire = PipeWire();
  const int margin = kMarginSamples * obtained.freq / kRate + (pipewire ? obtained.samples : 0);
  auto wave = std::make_unique<SpeakerWave>(obtained.freq, obtained.samples, amplitude_, margin,
                                            kRestSamples * obtained.freq / kRate);
  if (pipewire) wave->KeepsItsCycle();
  const uint64_t now = now_();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // What a lost device took in its last few buffers, which it may never
    // have played (a lost PipeWire stream still asks twice at once), if
    // recent: a change already gone by takes effect at once, and a tone's
    // end is placed from its start, so the cue keeps its length.
    const uint64_t heard = *std::min_element(took_.begin(), took_.end());
    replay_.clear();
    for (const Change& change : recent_) {
      if (change.time > heard && change.time + kReplay >= now) replay_.push_back(change);
    }
    replay_at_ = Clock::now() + kReplayAfter;
    changes_.clear();
    wave_ = std::move(wave);
    device_ = device;
    took_.fill(now);
    filled_ = Clock::now();
    resting_ = false;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

bool SdlAudio::LostLocked() {
  if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return true;
  // Asleep in the callback, or standing still, a device asks for nothing.
  return !resting_ && !standing_ && Clock::now() - filled_ > kStall;
}

void SdlAudio::Keep() {
  std::string error;
  const bool opened = Open(&error);
  std::unique_lock<std::mutex> lock(mutex_);
  if (first_ == kLate) {
    // The game went on without waiting: it is told, once, how it ended.
    if (opened) {
      std::fprintf(stderr, "falldowns: the sound device is open; the sound is on\n");
      if (log_) std::fprintf(log_, "audio open %.6f\n", double(now_()) / kMachineHz);
    } else {
      std::fprintf(stderr, "falldowns: no sound device (%s): the game plays silent\n",
                   error.c_str());
    }
  } else {
    first_ = opened ? kOpen : kFailed;
    first_error_ = error;
    watch_.notify_all();
  }
  while (opened && !ending_) {
    if (device_) {
      if (resting_ || standing_) {
        // Woken by the callback waking, the machine going on, or the end.
        watch_.wait(lock);
        continue;
      }
      // A healthy device keeps moving the deadline on: the keeper wakes
      // once a stall's time, and finds it passed only when none came.
      watch_.wait_until(lock, filled_ + kStall);
      if (ending_ || !LostLocked()) continue;
      std::fprintf(
          stderr,
          "falldowns: the sound device was lost; the game plays on silent until it is back\n");
      if (log_) std::fprintf(log_, "audio lost %.6f\n", double(now_()) / kMachineHz);
      const SDL_AudioDeviceID lost = device_;
      closing_ = true;
      lock.unlock();
      wake_.notify_one();
      SDL_CloseAudioDevice(lost);
      lock.lock();
      device_ = 0;
      closing_ = ending_;
      continue;
    }
    // Tries to open a new device, waiting longer after each failure.
    Clock::duration wait = kFirstTry;
    while (!ending_) {
      watch_.wait_for(lock, wait, [this] { return ending_; });
      if (ending_) break;
      lock.unlock();
      std::string error;
      const bool opened = Open(&error);
      lock.lock();
      if (opened) {
        std::fprintf(stderr, "falldowns: the sound is back\n");
        if (log_) std::fprintf(log_, "audio open %.6f\n", double(now_()) / kMachineHz);
        break;
      }
      wait = std::min<Clock::duration>(wait * 2, kLastTry);
    }
  }
  kept_ = true;
  watch_.notify_all();
}

void SdlAudio::Speaker(uint64_t time, uint32_t divisor) {
  if (!keeper_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (device_) changes_.push_back({time, divisor});
    recent_.push_back({time, divisor});
    while (recent_.front().time + kReplay < time) recent_.pop_front();
  }
  wake_.notify_one();
}

void SdlAudio::Stand(bool standing) {
  if (!keeper_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    standing_ = standing;
  }
  wake_.notify_one();
  watch_.notify_one();
}

void SdlAudio::Fill(void* self, Uint8* stream, int bytes) {
  SdlAudio* audio = static_cast<SdlAudio*>(self);
  SpeakerWave& wave = *audio->wave_;
  {
    std::unique_lock<std::mutex> lock(audio->mutex_);
    const auto asleep = [audio, &wave] {
      return !audio->closing_ && (audio->standing_ || (wave.Resting() && audio->changes_.empty() &&
                                                       audio->replay_.empty()));
    };
    if (asleep()) {
      if (audio->log_) std::fprintf(audio->log_, "audio rest\n");
      audio->resting_ = true;
      audio->wake_.wait(lock, [&asleep] { return !asleep(); });
      audio->resting_ = false;
      audio->filled_ = Clock::now();
      audio->watch_.notify_one();
      // The device ran dry meanwhile and plays this buffer next.
      wave.Resume();
    }
    // Changes come to the wave in order: a new one first drops the late.
    if (!audio->changes_.empty()) audio->replay_.clear();
    if (!audio->replay_.empty() && Clock::now() >= audio->replay_at_) {
      for (const Change& change : audio->replay_) wave.Change(change.time, change.divisor);
      audio->replay_.clear();
    }
    for (const auto& [time, divisor] : audio->changes_) wave.Change(time, divisor);
    audio->changes_.clear();
  }
  const uint64_t now = audio->now_();
  {
    std::lock_guard<std::mutex> lock(audio->mutex_);
    audio->filled_ = Clock::now();
    // A device that has stopped plays nothing of what it takes.
    if (SDL_GetAudioDeviceStatus(audio->device_) == SDL_AUDIO_PLAYING) {
      audio->took_[audio->fills_++ % audio->took_.size()] = now;
    }
  }
  if (audio->log_) {
    std::fprintf(audio->log_, "audio %.6f %llu\n", double(now) / kMachineHz,
                 static_cast<unsigned long long>(wave.played()));
  }
  wave.Render(now, reinterpret_cast<int16_t*>(stream), bytes / 2);
}
