// Replays recorded watches (TOLVANK_RECORD_WATCHES) to the program's bite
// rule, as the watch showed them, and prints what the rule measured at each
// pass: milliseconds into the watch, the share out of range, the bar, and
// where it saw a bite.
//   watch_replay FILE...
#include <cstdio>
#include <string>

#include "app/bite_rule.h"
#include "app/watch_record.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: watch_replay FILE...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string error;
    const auto passes = ReadWatchRecord(argv[i], &error);
    if (!passes) {
      std::fprintf(stderr, "watch_replay: %s %s\n", argv[i], error.c_str());
      status = 1;
      continue;
    }
    BiteRule rule;
    std::printf("# %s: %zu passes\n", argv[i], passes->size());
    bool bitten = false;
    for (const RecordedPass& pass : *passes) {
      const bool bite = rule.Sample(pass.View(), pass.ElapsedMs);
      std::printf("%llu share %.4f bar %.4f%s%s\n", static_cast<unsigned long long>(pass.ElapsedMs),
                  rule.Share(), rule.Threshold(), rule.Settled() ? "" : " settling", bite ? " BITE" : "");
      if (bite && !bitten)
        std::printf("# bite seen at %llu ms\n", static_cast<unsigned long long>(pass.ElapsedMs));
      bitten = bitten || bite;
    }
  }
  return status;
}
