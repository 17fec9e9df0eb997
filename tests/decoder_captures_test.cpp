// The z8adapter decoder on stored captures made from a model of the port traffic of its
// own (tests/sigrok/generate-captures), not from the program: correct runs at 1, 12 and
// 24 MHz with skew, ringing and glitches; starts after the run began; 8 channels; too slow
// a rate; and each rule broken. tests/sigrok/run-decoder-tests compares sigrok-cli's output
// with the expected files of tests/sigrok/z8adapter/test.conf.
#include <gtest/gtest.h>

#include "tests/headless_run.h"

namespace {

TEST(DecoderCaptures, DecodeAsTheirExpectedOutputsSay) {
  if (RunProcess({"/bin/sh", "-c", "command -v sigrok-cli"}).status != 0)
    GTEST_SKIP() << "sigrok-cli is not installed (scripts/install-deps)";
  const ProcessRun run = RunProcess({"/usr/bin/env", "SIGROKDECODE_DIR=" Z8_SOURCE_DIR "/decoders",
                                     "python3", Z8_SOURCE_DIR "/tests/sigrok/run-decoder-tests"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
