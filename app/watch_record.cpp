/*
 * Records and replays the passes of a watch. The callback set on the form hands each pass to one
 * WatchWriter shared by all watches, which compares it with the last pass it kept and appends a
 * full picture, a short repeat or nothing. ReadWatchRecord undoes this by copying the previous
 * picture into each repeat, so a repeat has meaning only after a full pass. Writer and reader must
 * agree on the order and width of the fields, since nothing in the file marks where a pass begins.
 */
#include "app/watch_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/bite_watch.h"
#include "tolvank_unit.h"

namespace {

// Low byte first whatever the machine's byte order: 0x0102 in 4 bytes becomes 02 01 00 00.
void PutWord(std::vector<unsigned char>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

bool WatchWriter::Append(const std::string& path, bool first, PixelView capture, std::uint64_t elapsedMs) {
  std::vector<std::uint32_t> pixels;
  pixels.reserve(std::size_t(capture.Width) * std::size_t(capture.Height));
  for (int y = 0; y < capture.Height; ++y) {
    // Stride counts pixels, not bytes; packing the rows keeps what lies between them out of the
    // comparison and the file.
    const std::uint32_t* row = capture.Pixels + std::size_t(y) * std::size_t(capture.Stride);
    pixels.insert(pixels.end(), row, row + capture.Width);
  }
  // The sizes are compared too, since 2x3 and 3x2 pictures can hold equal pixels. A first pass is
  // never a repeat: the kept picture belongs to another watch.
  const bool same = !first && capture.Width == width_ && capture.Height == height_ && pixels == last_;
  if (same && elapsedMs == lastMs_) return true;
  lastMs_ = elapsedMs;
  // The first pass empties a file left under this name; later ones add to its end.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), first ? "wb" : "ab"),
                                                       &std::fclose);
  if (!file) return false;
  std::vector<unsigned char> out;
  if (first) {
    out.insert(out.end(), std::begin(kWatchRecordMagic), std::end(kWatchRecordMagic));
    PutWord(out, kWatchRecordVersion, 4);
  }
  PutWord(out, elapsedMs, 8);
  PutWord(out, same ? 0 : std::uint32_t(capture.Width), 4);
  PutWord(out, same ? 0 : std::uint32_t(capture.Height), 4);
  if (!same) {
    for (const std::uint32_t pixel : pixels) PutWord(out, pixel, 4);
    width_ = capture.Width, height_ = capture.Height;
    // The pixels are already in `out`, so the buffer can be given away here.
    last_ = std::move(pixels);
  }
  return std::fwrite(out.data(), 1, out.size(), file.get()) == out.size();
}

void RecordWatchesFromEnvironment(TForm1& form) {
  const char* folder = std::getenv("TOLVANK_RECORD_WATCHES");
  if (folder == nullptr || *folder == '\0') return;
  struct State {
    std::string Folder;
    int Watches = 0;
    WatchWriter Writer;
    bool Failed = false;
  };
  // The callback outlives this function, so it shares ownership of the counter and the writer.
  auto state = std::make_shared<State>();
  state->Folder = folder;
  form.SuiviDuGuet = [state](const TGuet& guet) {
    if (state->Failed) return;
    const bool first = guet.Passes() == 0;
    if (first) ++state->Watches;
    char name[32];
    std::snprintf(name, sizeof name, "/watch-%04d.bin", state->Watches);
    if (!state->Writer.Append(state->Folder + name, first, guet.Interieur(), guet.EcouleALaPasse())) {
      std::fprintf(stderr, "tolvank: cannot write the watch record in \"%s\": recording stopped\n",
                   state->Folder.c_str());
      // Stays set, so later passes return at once and the message appears once.
      state->Failed = true;
    }
  };
}

std::optional<std::vector<RecordedPass>> ReadWatchRecord(const std::string& path, std::string* error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  const auto fail = [&](const char* why) {
    *error = why;
    return std::nullopt;
  };
  if (!file) return fail("cannot be opened");
  // Rebuilds the value from its last byte down, the inverse of PutWord; `bytes` may not exceed the
  // 8 of the buffer.
  const auto word = [&](int bytes, std::uint64_t* value) {
    unsigned char in[8];
    if (std::fread(in, 1, std::size_t(bytes), file.get()) != std::size_t(bytes)) return false;
    *value = 0;
    for (int i = bytes - 1; i >= 0; --i) *value = *value << 8 | in[i];
    return true;
  };
  char magic[4];
  std::uint64_t version = 0;
  if (std::fread(magic, 1, 4, file.get()) != 4 || !std::equal(magic, magic + 4, kWatchRecordMagic) ||
      !word(4, &version) || version != kWatchRecordVersion) {
    return fail("is no watch record");
  }
  std::vector<RecordedPass> passes;
  std::uint64_t elapsed = 0;
  while (word(8, &elapsed)) {
    std::uint64_t width = 0, height = 0;
    if (!word(4, &width) || !word(4, &height)) return fail("ends within a pass");
    // A capture of the watch is a bobber's zone, never a screen's worth.
    if (width > 4096 || height > 4096 || (width == 0) != (height == 0)) {
      return fail("holds a pass of an impossible size");
    }
    if (width == 0) {
      if (passes.empty()) return fail("repeats a pass before the first");
      RecordedPass again = passes.back();
      again.ElapsedMs = elapsed;
      passes.push_back(std::move(again));
      continue;
    }
    RecordedPass pass{elapsed, int(width), int(height), {}};
    pass.Pixels.resize(std::size_t(width * height));
    for (std::uint32_t& pixel : pass.Pixels) {
      std::uint64_t value = 0;
      if (!word(4, &value)) return fail("ends within a pass");
      pixel = std::uint32_t(value);
    }
    passes.push_back(std::move(pass));
  }
  return passes;
}
