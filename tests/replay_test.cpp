// Replays: the file read and written, games recorded on the test harness
// and played back to the very same trace, and the program's own check of a
// replay file.
#include "host/replay.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "falldowns_run.h"
#include "host/replay_host.h"
#include "host/replay_link.h"
#include "host/replay_run.h"
#include "host/run.h"
#include "play_helpers.h"

namespace {

using namespace play;

// The sample most file and link tests start from. It carries every kind of line a replay can hold,
// with times that never go backwards: last key at 2000000, quit at 3000000, end at 3100000. The
// refusal cases below break it one spot at a time, so changing a value here means changing the
// text they search for and the messages they expect.
Replay SmallReplay() {
  Replay replay;
  replay.seed = 4417523;
  replay.turbo = 20;
  replay.best = 120;
  // Each key is a machine time and the byte that came then. The second time is 1193180 + 1193 =
  // 1194373, the number the file tests look for. The last two bytes share a time, so equal times
  // have to be accepted and their order kept.
  replay.keys = {{1193180, 0x12}, {1193180 + 1193, 0x92}, {2000000, 0xE0}, {2000000, 0x4B}};
  replay.quit = 3000000;
  replay.score = 340;
  replay.end = 3100000;
  return replay;
}

TEST(ReplayFileTest, WhatIsWrittenReadsBackTheSame) {
  for (const bool with_quit : {true, false})
    for (const bool crlf : {false, true}) {
      Replay replay = SmallReplay();
      // kNever stands for a game nobody closed, and has to come back as kNever.
      if (!with_quit) replay.quit = kNever;
      std::string text = ReplayText(replay);
      // Turns each line end into "\r\n". The step of 2 passes both the inserted "\r" and the "\n"
      // it pushed along: the first "\n" is found at 18, moves to 19, and the search goes on from
      // 20. A step of 1 would find the same "\n" forever.
      if (crlf)
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
          text.insert(at, "\r");
      Replay read;
      std::string error;
      ASSERT_TRUE(ParseReplay(text, "x.replay", &read, &error)) << error << "\n" << text;
      EXPECT_EQ(read, replay) << text;
    }
  // A round trip alone would still pass if writer and reader changed together, so the exact text
  // is pinned too. Files already kept depend on it: decimal times, key bytes as two capital hex
  // digits, header lines in this order.
  EXPECT_EQ(ReplayText(SmallReplay()),
            "falldowns replay 1\nseed 4417523\nturbo 20\nbest 120\n"
            "1193180 12\n1194373 92\n2000000 E0\n2000000 4B\n"
            "quit 3000000\nscore 340\nend 3100000\n");
}

// Each bad file is refused whole, with its line and what is wrong there.
TEST(ReplayFileTest, ABadOrForeignFileIsRefusedNamingTheLine) {
  const std::string good = ReplayText(SmallReplay());
  // Gives a copy of the good text with the first `from` replaced. `from` has to occur in it, since
  // replace() throws when find() comes back with npos.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"empty", "", "x.replay:1: truncated: the replay stops before its first line"},
      {"cut after the keys", good.substr(0, good.find("quit")),
       "x.replay:9: truncated: the replay stops before its score"},
      {"cut in a line", good.substr(0, good.find("2000000 E0") + 4),
       "x.replay:7: truncated: the last line has no end"},
      {"no end line", good.substr(0, good.find("end")),
       "x.replay:11: truncated: the replay stops before its end line"},
      {"a time going backwards", with("2000000 E0", "1000000 E0"),
       "x.replay:7: time going backwards: 1000000 comes before 1194373"},
      {"a quit before the last key", with("quit 3000000", "quit 5"),
       "x.replay:9: time going backwards: quit at 5 comes before 2000000"},
      {"an end before the quit", with("end 3100000", "end 2999999"),
       "x.replay:11: time going backwards: the end 2999999 comes before 3000000"},
      {"a byte that is no key", with("1194373 92", "1194373 00"),
       "x.replay:6: '00' is no key byte"},
      {"a byte that is no byte", with("1194373 92", "1194373 1G2"),
       "x.replay:6: '1G2' is no key byte"},
      {"an overrun mark", with("1194373 92", "1194373 FF"), "x.replay:6: 'FF' is no key byte"},
      {"a key line without its byte", with("1194373 92", "1194373"),
       "x.replay:6: a key line is a machine time and a byte, not '1194373'"},
      {"a foreign version", with("replay 1", "replay 2"),
       "x.replay:1: a replay of version 2; this game reads version 1"},
      {"another program's file", "P6\n320 200\n", "x.replay:1: not a falldowns replay"},
      {"a seed beyond a day", with("seed 4417523", "seed 8640000"),
       "x.replay:2: seed must be one number from 0 to 8639999"},
      {"a turbo value out of range", with("turbo 20", "turbo 201"),
       "x.replay:3: turbo must be one number from 0 to 200"},
      {"the header out of order", with("turbo 20\nbest 120", "best 120\nturbo 20"),
       "x.replay:3: 'turbo' expected, not 'best 120'"},
      {"something after the end", good + "1 12\n",
       "x.replay:12: nothing may come after the end line"},
      {"a huge file", good + std::string(kReplayMaxBytes, '\n'),
       "x.replay: " + std::to_string(good.size() + kReplayMaxBytes) +
           " bytes, more than a replay can be (16 MiB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Replay replay;
    std::string error;
    EXPECT_FALSE(ParseReplay(c.text, "x.replay", &replay, &error));
    // The whole message is compared, so rewording one in the parser means rewording it here.
    EXPECT_EQ(error, c.message);
  }
}

TEST(ReplayFileTest, AHugeFileIsRefusedWithoutReadingItWhole) {
  Scratch scratch(Scratch::kEmpty);
  const fs::path path = scratch.dir() / "huge.replay";
  // The file begins as a good replay, so its size is what gets it refused.
  WriteFile(path, ReplayText(SmallReplay()));
  fs::resize_file(path, uint64_t(1) << 40);  // a terabyte, sparse
  Replay replay;
  std::string error;
  EXPECT_FALSE(ReadReplayFile(path, &replay, &error));
  EXPECT_EQ(error, path.string() + ": more than 16 MiB, too large for a replay");
}

TEST(ReplayLinkTest, APackedReplayUnpacksToTheSame) {
  for (const bool with_quit : {true, false}) {
    Replay replay = SmallReplay();
    // A negative best score checks that the sign survives the packing; the sample's own 120 would
    // not show its loss.
    replay.best = -7;
    if (!with_quit) replay.quit = kNever;
    const std::string link = ReplayLinkText(replay);
    // With only these characters, and no "=" padding, "+" or "/", the text can stand in a link
    // without escaping.
    EXPECT_EQ(
        link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    Replay read;
    std::string error;
    ASSERT_TRUE(ParseReplayLink(link, &read, &error)) << error;
    EXPECT_EQ(read, replay);
  }
}

TEST(ReplayLinkTest, ABadLinkIsRefusedSayingWhy) {
  const std::string good = ReplayLinkText(SmallReplay());
  Replay no_key = SmallReplay();
  no_key.keys[1].byte = 0x00;
  // The "!" takes the place of one character, so the length stays right and only the alphabet is
  // at fault. "Ag" is the values 0 and 32, the bits 000000 100000, whose first eight make the byte
  // 2.
  const struct {
    const char* what;
    std::string link;
    std::string message;
  } cases[] = {
      {"a character base64url has not", good.substr(0, 5) + "!" + good.substr(6),
       "the link's replay holds '!', which base64url has not"},
      {"cut short", good.substr(0, good.size() - 3), "the link's replay is cut short"},
      {"empty", "", "the link's replay is cut short"},
      {"more after its end", good + "AAAA", "the link's replay has more after its end"},
      {"a foreign version", "Ag",  // the byte 2
       "the link holds a replay of version 2; this game reads version 1"},
      {"a byte that is no key", ReplayLinkText(no_key), "the link's replay:6: '00' is no key byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Replay replay;
    std::string error;
    EXPECT_FALSE(ParseReplayLink(c.link, &replay, &error));
    EXPECT_EQ(error, c.message);
  }
}

// A host that hands over a byte in a second look at the same machine time,
// as a busy window may: the recording holds it to the next cycle, where
// the replay then finds it.
struct HandHost : Host {
  uint64_t now = 5000;  // the host's own count, which the machine never sees
  std::vector<uint8_t> waiting;
  bool quit = false;
  uint64_t Now() override { return now; }
  // Time moves only here, straight to the deadline, so the test decides every moment itself.
  uint64_t WaitUntil(uint64_t deadline) override { return now = deadline; }
  // The time asked about is ignored: whatever is waiting goes out at once, which is how a byte can
  // turn up at a second look.
  bool TakeKeyByte(uint64_t, uint8_t& byte) override {
    if (waiting.empty()) return false;
    byte = waiting.front();
    waiting.erase(waiting.begin());
    return true;
  }
  bool QuitRequested() override { return quit; }
  // Four different values, so that mixed-up fields would show in the seed.
  TimeOfDay Clock() override { return {1, 2, 3, 4}; }
  void Retrace(uint64_t, const uint8_t*, const uint8_t*) override {}
  void ModeSet(uint64_t, uint8_t) override {}
  void Speaker(uint64_t, uint32_t) override {}
};

TEST(RecordingHostTest, WhatComesAtASecondLookIsHeldToTheNextCycle) {
  HandHost hand;
  RecordingHost recorder(hand);
  uint8_t byte;
  // The recorder counts from the moment it was made: the host's 5000 is the machine's 0.
  EXPECT_EQ(recorder.Now(), 0u);
  EXPECT_EQ(recorder.Clock().minute, 2);
  EXPECT_EQ(recorder.WaitUntil(100), 100u);
  // The first look: two bytes that came together, then none.
  hand.waiting = {0xE0, 0x4B};
  EXPECT_TRUE(recorder.TakeKeyByte(100, byte));
  EXPECT_TRUE(recorder.TakeKeyByte(100, byte));
  // This empty answer ends the first look at 100; from here on, nothing new may be let in at that
  // time.
  EXPECT_FALSE(recorder.TakeKeyByte(100, byte));
  // A second look at the same moment, and a quit asked at a second wait.
  EXPECT_FALSE(recorder.QuitRequested());
  hand.waiting = {0x12};
  hand.quit = true;
  EXPECT_FALSE(recorder.TakeKeyByte(100, byte));
  EXPECT_FALSE(recorder.QuitRequested());
  // The wait was for 900 but ends one cycle after 100, because a byte and a quit are being held
  // for that moment.
  EXPECT_EQ(recorder.WaitUntil(900), 101u);
  EXPECT_TRUE(recorder.QuitRequested());
  EXPECT_TRUE(recorder.TakeKeyByte(101, byte));
  EXPECT_EQ(byte, 0x12);
  // The host was made to wait only as far as the machine went: 5000 + 101.
  EXPECT_EQ(hand.now, 5101u);

  const Replay& replay = recorder.Recorded();
  // The clock read 1:02:03.04, which makes 3723 seconds and 4 hundredths, or 372304.
  EXPECT_EQ(replay.seed, ((1 * 60 + 2) * 60 + 3) * 100u + 4);
  // The late byte is filed under 101, when the machine got it, and not under 100, when the host
  // had it.
  EXPECT_EQ(replay.keys, (std::vector<ReplayKey>{{100, 0xE0}, {100, 0x4B}, {101, 0x12}}));
  EXPECT_EQ(replay.quit, 101u);

  // The replay stops at each of those moments, hands the bytes over at the
  // first look there and asks for the quit at the first wait; the host's
  // own keys go nowhere.
  HandHost other;
  ReplayingHost player(other, replay);
  EXPECT_EQ(player.Now(), 0u);
  EXPECT_EQ(player.Clock().second, 3);
  other.waiting = {0x1E, 0x9E};
  EXPECT_FALSE(player.TakeKeyByte(0, byte));
  // Asked for 900, the player stops at the first recorded key, or the machine would run past the
  // moment its bytes are due.
  EXPECT_EQ(player.WaitUntil(900), 100u);
  EXPECT_TRUE(player.TakeKeyByte(100, byte));
  EXPECT_TRUE(player.TakeKeyByte(100, byte));
  EXPECT_EQ(byte, 0x4B);
  EXPECT_FALSE(player.TakeKeyByte(100, byte));
  EXPECT_FALSE(player.QuitRequested());
  EXPECT_EQ(player.WaitUntil(900), 101u);
  EXPECT_TRUE(player.QuitRequested());
  EXPECT_FALSE(player.Stopped());
  EXPECT_TRUE(player.TakeKeyByte(101, byte));
  EXPECT_EQ(byte, 0x12);
  // The bytes typed at the host during the replay were taken from it and dropped, not left to pile
  // up.
  EXPECT_TRUE(other.waiting.empty());
}

// Plays a bot's Hard round, recorded or not; the trace, and the replay.
struct Played {
  std::vector<std::string> trace;
  // Filled only by a recorded run; the other runs leave it as made.
  Replay replay;
  int code = 0;
};

// Both kinds of run get the same seed, bot and script and differ only in the call that runs them,
// so their traces can be compared line by line. A `quit_at` of 0 means the window is not closed.
Played PlayRecorded(bool record, uint32_t seed, double quit_at = 0) {
  ScoreTracker tracker;
  RoundPlayer round;
  ScoringBot player{Bot{}, tracker};
  round.in_round = [&](const Screen& screen, HeadlessHost& host) {
    // The condition turns true at 60 points, which the test of a game played to its end relies on
    // for its score.
    player.Act(screen, host, [&] { return tracker.score >= 60; });
  };
  Played played;
  HeadlessOptions options;
  options.seed = seed;
  options.idle_limit = 60;
  options.player = round.Player();
  options.trace = &played.trace;
  if (quit_at > 0) options.script = std::to_string(quit_at) + " quit\n";
  HeadlessHost host;
  std::string error;
  EXPECT_TRUE(host.Configure(options, &error)) << error;
  played.code = record ? RunRecorded(host, {}, &played.replay) : RunProgram(host, {});
  return played;
}

Played PlayBack(const Replay& replay) {
  Played played;
  HeadlessOptions options;
  // The limit spans the whole recorded game in machine seconds, plus 60; no player or script is
  // set here.
  options.idle_limit = double(replay.end) / kMachineHz + 60;
  options.trace = &played.trace;
  HeadlessHost host;
  std::string error;
  EXPECT_TRUE(host.Configure(options, &error)) << error;
  ReplayOutcome outcome;
  EXPECT_TRUE(RunReplay(host, replay, &outcome, &error)) << error;
  // An empty text means the game came out as the replay says.
  EXPECT_EQ(ReplayMismatch(replay, outcome), "");
  EXPECT_FALSE(outcome.stopped);
  played.code = outcome.code;
  return played;
}

class ReplayPlayTest : public PlayTest {};

// A whole game, to "Game Over" and the title again, and one closed in the
// middle of its round: each recorded run's trace is the trace of the same
// run unrecorded, and its replay plays to that trace byte for byte, with
// the player's high.dat left alone.
TEST_F(ReplayPlayTest, ARecordedGameReplaysToTheSameTrace) {
  for (const double quit_at : {0.0, 20.0}) {
    SCOPED_TRACE(quit_at ? "closed in the round" : "played to its end");
    WriteHighScoreFile("45\r\n");
    const Played plain = PlayRecorded(false, 11, quit_at);
    // Written again because the run before may have saved a new best score. The second run would
    // then start from that instead of 45, and the traces could differ for that reason alone.
    WriteHighScoreFile("45\r\n");
    const Played recorded = PlayRecorded(true, 11, quit_at);
    EXPECT_EQ(recorded.trace, plain.trace);
    const Replay& replay = recorded.replay;
    EXPECT_EQ(replay.seed, 11u);
    EXPECT_EQ(replay.best, 45);
    // Guards against a recording that is nearly empty and matches by having nothing in it.
    EXPECT_GT(replay.keys.size(), 10u);
    if (quit_at) {
      EXPECT_EQ(replay.quit, MachineTimeOf(quit_at));
    } else {
      EXPECT_EQ(replay.quit, kNever);
      EXPECT_GE(replay.score, 60);
    }

    // Through the file, as a player would keep it, and through a link.
    Replay read, linked;
    std::string error;
    ASSERT_TRUE(ParseReplay(ReplayText(replay), "game.replay", &read, &error)) << error;
    ASSERT_TRUE(ParseReplayLink(ReplayLinkText(replay), &linked, &error)) << error;
    EXPECT_EQ(linked, read);
    std::printf("a game of %.0f s and %zu key bytes: a file of %zu bytes, a link of %zu\n",
                double(replay.end) / kMachineHz, replay.keys.size(), ReplayText(replay).size(),
                ReplayLinkText(replay).size());
    // A best score other than the recorded 45: the same trace shows that playback takes its best
    // from the replay, and the 7 still there afterwards shows that nothing was saved.
    WriteHighScoreFile("7\r\n");
    // Playing `read` answers for the link as well, since `linked` was found equal to it.
    const Played back = PlayBack(read);
    EXPECT_EQ(back.trace, recorded.trace);
    EXPECT_EQ(back.code, recorded.code);
    EXPECT_EQ(HighScoreFile(), "7\r\n");
  }
}

TEST_F(ReplayPlayTest, TheProgramChecksAReplayAndSaysWhatItCameTo) {
  WriteHighScoreFile("0\r\n");
  const Played recorded = PlayRecorded(true, 3);
  WriteFile(directory_ / "game.replay", ReplayText(recorded.replay));
  // The same keys with a score 100 higher, so the file reads well and fails only once it has been
  // played.
  Replay boasting = recorded.replay;
  boasting.score = int16_t(boasting.score + 100);
  WriteFile(directory_ / "boast.replay", ReplayText(boasting));
  WriteFile(directory_ / "bad.replay", "falldowns replay 1\nseed 1\n");

  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", double(recorded.replay.end) / kMachineHz);
  const std::string said =
      "score " + std::to_string(recorded.replay.score) + " after " + seconds + " machine seconds\n";
  // The boasting replay still prints the score it really came to before the complaint; files that
  // cannot be read print nothing on standard output.
  const struct {
    const char* file;
    int code;
    std::string out, err;
  } cases[] = {
      {"game.replay", 0, said, ""},
      {"boast.replay", 65, said,
       "falldowns: boast.replay: the replay plays to a score of " +
           std::to_string(recorded.replay.score) + ", not " + std::to_string(boasting.score) +
           " as it says\n"},
      {"bad.replay", 65, "",
       "falldowns: bad.replay:3: truncated: the replay stops before the turbo value\n"},
      {"none.replay", 65, "", "falldowns: cannot read none.replay: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    falldowns_run::Run run;
    run.script = "";
    // A bare name, as the program is run in `directory_`; the messages repeat it as given.
    run.env["FALLDOWNS_REPLAY"] = c.file;
    const falldowns_run::Result result = falldowns_run::RunFalldowns(directory_, run);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    if (c.code == 0) {
      // The trace is the recorded game's, times and all.
      const std::string trace = ReadFile(directory_ / "trace.txt");
      // The recorded lines carry no line ends, while the file has one after each.
      std::string expected;
      for (const std::string& line : recorded.trace) expected += line + "\n";
      EXPECT_EQ(trace, expected);
    }
  }
  // Still the score the recorded run saved over the 0: none of the four checks wrote to high.dat.
  EXPECT_EQ(HighScoreFile(), std::to_string(recorded.replay.score) + "\r\n");
}

}  // namespace
