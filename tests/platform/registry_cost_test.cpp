// What a start and a save cost with hostile files under the file cap: each
// row is a file in place of ours, and a second program starts with it, saves
// two values and commits. Its CPU time, as the kernel counts it for it, grows
// no faster than the file (a quarter of the file is timed in the same run,
// so a loaded machine slows both alike); its peak memory stays within a
// budget far above what a normal file needs; the file is parsed or set aside
// whole. Peak memory is the child's own high-water mark (the kernel's count
// for a child includes its parent's memory at the spawn).
#include <windows.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/files.h"
#include "support/private_folder.h"
#include "support/scoped_env.h"

namespace {

constexpr size_t kCap = 4u << 20;       // the registry's file cap
constexpr size_t kLineCap = 2u << 20;   // and its longest line
constexpr size_t kUnder = kCap - 4096;  // a file just under the cap

// Sanitizers cost memory of their own.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kMemoryScale = 4;
#elif defined(__SANITIZE_THREAD__)
constexpr double kMemoryScale = 6;
#else
constexpr double kMemoryScale = 1;
#endif
constexpr double kMemoryBudgetMb = 256 * kMemoryScale;

const std::string kHead = "Windows Registry Editor Version 5.00\n\n";
const std::string kOurKey = "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n";

using testsupport::ReadFile;

// text, then unit(i) for i = 0, 1, ... while the whole stays within bytes.
template <typename Unit>
std::string Fill(std::string text, size_t bytes, Unit unit, size_t most = SIZE_MAX) {
  for (size_t i = 0; i < most; ++i) {
    std::string next = unit(i);
    if (text.size() + next.size() > bytes) break;
    text += next;
  }
  return text;
}

std::string DeepPath(size_t units, const std::string& first) {
  std::string path = first;
  while (path.size() + 2 <= units) path += "\\a";
  return path;
}

// A run of the start-and-save program with config as XDG_CONFIG_HOME: how
// it ended, what it printed but its peak memory, and that peak.
struct Cost {
  testsupport::ChildOutcome run;
  double memoryMb = 0;
};

Cost StartAndSave(const std::string& config) {
  testsupport::ChildRequest request;
  request.program = TIPSOGRAPH_REGISTRY_HELPER;
  request.args = {"start-save"};
  request.env = {{"XDG_CONFIG_HOME", config}};
  Cost cost{testsupport::RunChild(request)};
  std::string& out = cost.run.out;
  size_t peak = out.find("peak ");
  if (peak != std::string::npos) {
    cost.memoryMb = std::atof(out.c_str() + peak + 5) / 1024;
    out.erase(peak);
  }
  return cost;
}

class RegistryCostTest : public ::testing::Test {
 protected:
  testsupport::PrivateFolder folder_{"registry-cost"};
  const std::string root_ = folder_.str();
};

TEST_F(RegistryCostTest, HostileFilesUnderTheCapCostLittleToStartAndSaveWith) {
  // Each row is made at a share of its full size: whole, it is the file in
  // place of ours; a quarter of it shows whether the cost grows faster than
  // the file.
  struct Row {
    const char* name;
    std::function<std::string(size_t share)> make;  // share: 4 whole, 1 a quarter
    std::string setAside;  // "" when it is read whole; else what stderr says of it
  };
  auto under = [](size_t share) { return kUnder / 4 * share; };
  auto value = [](size_t share) {
    // Wrapped as the export tool wraps a long list.
    std::string text;
    for (size_t i = 0; i < (1u << 20) / 4 * share; ++i)
      text += i == 0 ? "5a" : i % 25 == 0 ? ",\\\n  5a" : ",5a";
    return text;
  };
  const Row rows[] = {
      {"a normal file",
       [](size_t) { return kHead + kOurKey + "\"nbmoment\"=\"1\"\n\"data_0\"=\"735/20/1\"\n"; },
       ""},
      {"one key path of 60000 parts",
       [](size_t share) {
         return kHead + "[HKEY_CURRENT_USER\\" + DeepPath(30000 * share, "a") + "]\n";
       },
       "line 3: a key path"},
      {"blank lines",
       [&](size_t share) { return Fill(kHead + kOurKey, under(share), [](size_t) { return "\n"; }); },
       ""},
      {"comment lines",
       [&](size_t share) { return Fill(kHead + kOurKey, under(share), [](size_t) { return ";\n"; }); },
       ""},
      {"60000 keys, each deleted again",
       [&](size_t share) {
         return Fill(
             kHead, under(share),
             [](size_t i) {
               std::string key = "HKEY_CURRENT_USER\\Software\\k" + std::to_string(i);
               return "[" + key + "]\n\"a\"=\"1\"\n[-" + key + "]\n";
             },
             15000 * share);
       },
       "line 98307: more than 65536 keys"},
      {"30000 keys, each deleted again, and their parent",
       [&](size_t share) {
         return Fill(
             kHead, under(share),
             [](size_t i) {
               std::string key = "HKEY_CURRENT_USER\\Software\\k" + std::to_string(i);
               return "[" + key + "]\n\"a\"=\"1\"\n[-" + key + "]\n[-HKEY_CURRENT_USER\\Software]\n";
             },
             4000 * share);
       },
       ""},
      {"a line just under the line cap",
       [](size_t share) {
         return kHead + kOurKey + ";" + std::string(kLineCap / 4 * share - 1, 'x') + "\n";
       },
       ""},
      {"a line over the line cap",
       [](size_t share) {
         return kHead + kOurKey + ";" + std::string(kLineCap / 4 * share, 'x') + "\n";
       },
       "line 4: a line longer than"},
      {"many values in one key",
       [&](size_t share) {
         return Fill(kHead + kOurKey, under(share),
                     [](size_t i) { return "\"v" + std::to_string(i) + "\"=\"x\"\n"; });
       },
       ""},
      {"many keys",
       [&](size_t share) {
         return Fill(
             kHead, under(share),
             [](size_t i) {
               return "[HKEY_CURRENT_USER\\Software\\k" + std::to_string(i) + "]\n\"a\"=\"1\"\n";
             },
             16250 * share);
       },
       ""},
      {"deep paths just under the path cap",
       [&](size_t share) {
         return Fill(kHead, under(share), [](size_t i) {
           std::string line = "[HKEY_CURRENT_USER\\";
           line += DeepPath(1024, std::to_string(i));
           line += "]\n";
           return line;
         });
       },
       ""},
      {"a deep path just over the path cap",
       [](size_t) { return kHead + "[HKEY_CURRENT_USER\\" + DeepPath(1024, "k") + "\\b]\n"; },
       "line 3: a key path"},
      {"the largest value",
       [&](size_t share) { return kHead + kOurKey + "\"big\"=hex:" + value(share) + "\n"; }, ""},
      {"a value over the value cap",
       [&](size_t share) { return kHead + kOurKey + "\"big\"=hex:" + value(share) + ",00\n"; },
       "line 4: a value larger than"},
      {"a file over the cap",
       [](size_t share) {
         return Fill(kHead + kOurKey, kCap / 4 * share + 1, [](size_t) { return "\n"; });
       },
       "larger than 4 MiB"},
  };
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    double cpu[5] = {};
    for (size_t share : {1, 4}) {
      const std::string text = row.make(share);
      ASSERT_LE(text.size(), kCap + 1);
      std::string config = root_ + "/" + std::to_string(run++);
      std::string folder = config + "/tipsograph";
      std::filesystem::create_directories(folder);
      std::ofstream(folder + "/registry.reg", std::ios::binary) << text;
      Cost cost = StartAndSave(config);
      std::printf("%-48s %8zu bytes: %6.3f s CPU, %6.1f MB peak\n", row.name, text.size(),
                  cost.run.cpuSeconds, cost.memoryMb);
      ASSERT_EQ(cost.run.status, 0) << "signal " << cost.run.signal << ": " << cost.run.err;
      EXPECT_TRUE(cost.run.out.ends_with("saved 0\n")) << cost.run.out;
      EXPECT_GT(cost.memoryMb, 0);
      EXPECT_LE(cost.memoryMb, kMemoryBudgetMb);
      cpu[share] = cost.run.cpuSeconds;
      std::string now = ReadFile(folder + "/registry.reg");
      EXPECT_NE(now.find("\"weight\"=\"80\""), std::string::npos);
      if (share == 4) {
        const std::string& said = cost.run.err;
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
          std::string name = entry.path().filename().string();
          if (name.rfind("registry.reg.unreadable-", 0) == 0) aside.push_back(name);
        }
        if (row.setAside.empty()) {
          EXPECT_TRUE(aside.empty());
          EXPECT_EQ(said, "");
          EXPECT_GT(now.size(), text.size() / 2);  // the file was kept and saved into
        } else {
          ASSERT_EQ(aside.size(), 1u) << said;
          EXPECT_TRUE(ReadFile(folder + "/" + aside[0]) == text);
          EXPECT_NE(said.find(row.setAside), std::string::npos) << said;
        }
      }
      std::filesystem::remove_all(config);
    }
    // Linear cost makes four times the file cost at most four times as
    // much (less, with the start's own share); a cost growing with the
    // square would make it sixteen. Both runs share the machine's load.
    EXPECT_LE(cpu[4], 8 * cpu[1]) << "a quarter of the file: " << cpu[1] << " s CPU";
  }
}

// One burst of many new values and keys, committed at once: the batch is
// applied to the text in one pass, not replayed value by value, so four
// times the burst costs at most about four times as much.
TEST_F(RegistryCostTest, ABurstOfManyValuesCommitsInOnePass) {
  auto cpu = [] {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  };
  constexpr int kEach = 100;
  // Each burst into a file of its own.
  auto burst = [&](const std::string& under, int keys) {
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", root_ + "/" + std::to_string(keys));
    double start = cpu();
    for (int k = 0; k < keys; ++k) {
      std::u16string path;
      for (char c : under + "\\k" + std::to_string(k)) path += char16_t(c);
      HKEY key = nullptr;
      EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, 0, nullptr, &key,
                                nullptr),
                ERROR_SUCCESS);
      for (int v = 0; v < kEach; ++v) {
        std::u16string name = u"v";
        for (char c : std::to_string(v)) name += char16_t(c);
        DWORD data = DWORD(k * kEach + v);
        EXPECT_EQ(
            RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&data), 4),
            ERROR_SUCCESS);
      }
      RegCloseKey(key);
    }
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    double took = cpu() - start;
    std::printf("%d values in %d keys written and committed: %.3f s CPU\n", keys * kEach, keys,
                took);
    return took;
  };
  const double quarter = burst("Software\\Burst", 50);
  const double whole = burst("Software\\Burst", 200);
  EXPECT_LE(whole, 8 * quarter);
  std::string text = ReadFile(root_ + "/200/tipsograph/registry.reg");
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Burst\\k199]\n\"v0\"=dword:00004dbc\n"),
            std::string::npos);
}

}  // namespace
