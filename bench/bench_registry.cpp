// The registry file at its size cap (4 MiB): how long a start takes to read
// and parse it, and a commit to save into it, per megabyte of file, and the
// most heap memory either holds at once, per megabyte. Three shapes of
// file: a quarter of a million values in one key (the most index per byte),
// comment lines, and the largest value as one wrapped list.
#include <windows.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "bench_util.h"

namespace {

// Heap bytes held now, and the most held since the last reset.
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void Track(void* p) {
  if (p == nullptr) return;
  size_t now = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// The replaced operators pair malloc with free themselves; the compiler's
// check sees only new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  Track(p);
  return p;
}
void* operator new[](size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
void operator delete(void* p, size_t) noexcept {
  operator delete(p);
}
void operator delete[](void* p, size_t) noexcept {
  operator delete(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr size_t kCap = 4u << 20;
const WCHAR kKey[] = u"Software\\Morvel\\Tipsograph";

std::string FileAtCap(int shape) {
  std::string text =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n"
      "\"nbmoment\"=\"1\"\n";
  std::string line;
  for (size_t i = 0;; ++i) {
    if (shape == 0) {
      line = "\"v" + std::to_string(i) + "\"=\"x\"\n";
    } else if (shape == 1) {
      line = "; a comment line of a person's, kept as it is\n";
    } else {
      if (i == 0) text += "\"big\"=hex:";
      line = i % 25 == 0 && i > 0 ? ",\\\n  5a" : i == 0 ? "5a" : ",5a";
      if (i + 1 == (1u << 20)) line += "\n";
    }
    if (text.size() + line.size() > kCap - 4096 || (shape == 2 && i == (1u << 20))) break;
    text += line;
  }
  return text;
}

const char* ShapeName(int shape) {
  return shape == 0 ? "values" : shape == 1 ? "comments" : "one big value";
}

std::string Folder() {
  return std::string(std::getenv("XDG_CONFIG_HOME")) + "/tipsograph";
}

void Prepare(const std::string& text) {
  std::string folder = Folder();
  std::filesystem::create_directories(folder);
  unlink((folder + "/next").c_str());
  for (const char* name : {"/a", "/b", "/registry.reg"}) {
    unlink((folder + name).c_str());  // each its own file, never a link to another
    std::ofstream(folder + name, std::ios::binary) << text;
  }
}

DWORD QueryCount() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  WCHAR data[32];
  DWORD size = sizeof data;
  RegQueryValueExW(key, u"nbmoment", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return size;
}

void Report(benchmark::State& state, double ns, int64_t n, size_t bytes, size_t peak) {
  double mb = double(bytes) / (1u << 20);
  if (n > 0) {
    bench::ReportRatio(state, ns / double(n));
    state.counters["ms_per_MB"] = ns / double(n) / 1e6 / mb;
  }
  state.counters["peak_heap_MB_per_MB"] = double(peak) / (1u << 20) / mb;
  state.counters["file_MB"] = mb;
  state.SetLabel(ShapeName(int(state.range(0))));
}

// A start: the file is new (another inode each time), so the registry reads
// and parses it whole.
void BM_ParseAtCap(benchmark::State& state) {
  std::string text = FileAtCap(int(state.range(0)));
  Prepare(text);
  std::string folder = Folder();
  size_t peak = 0;
  int64_t n = 0;
  double ns = 0;
  for (auto _ : state) {
    std::string from = folder + (n % 2 == 0 ? "/a" : "/b");
    link(from.c_str(), (folder + "/next").c_str());
    rename((folder + "/next").c_str(), (folder + "/registry.reg").c_str());
    size_t before = g_live.load();
    g_peak.store(before);
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(QueryCount());
    ns +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    peak = std::max(peak, g_peak.load() - before);
    ++n;
  }
  Report(state, ns, n, text.size(), peak);
}
BENCHMARK(BM_ParseAtCap)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A commit of one changed value into the file: merged with the file as it
// is, written to a temporary, synced and renamed over it.
void BM_SaveAtCap(benchmark::State& state) {
  std::string text = FileAtCap(int(state.range(0)));
  Prepare(text);
  QueryCount();
  size_t peak = 0;
  int64_t n = 0;
  double ns = 0;
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, 0, nullptr, &key, nullptr);
  for (auto _ : state) {
    std::u16string weight = n % 2 == 0 ? u"70" : u"80";
    size_t before = g_live.load();
    g_peak.store(before);
    auto start = std::chrono::steady_clock::now();
    RegSetValueExW(key, u"weight", 0, REG_SZ, reinterpret_cast<const BYTE*>(weight.c_str()), 6);
    LONG error = RegFlushKey(key);
    ns +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    peak = std::max(peak, g_peak.load() - before);
    if (error != ERROR_SUCCESS) state.SkipWithError("the commit failed");
    ++n;
  }
  RegCloseKey(key);
  Report(state, ns, n, text.size(), peak);
}
BENCHMARK(BM_SaveAtCap)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TIPSOGRAPH_BENCHMARK_MAIN();
