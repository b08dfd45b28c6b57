// The drink log's life: loaded from the settings store when the application
// object is built, saved when it is destroyed, and copied for each frame.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "estimator/DrinkLog.h"
#include "estimator/LogWatch.h"
#include "estimator/TipsographApp.h"
#include "settings/Settings.h"

namespace {

constexpr char kApplication[] = "Tipsograph";

// Reads one decimal integer the way "%d" does (leading white space, an
// optional sign, digits) and advances text past it. A number outside the
// 32-bit range does not parse: it must not wrap into some other value.
bool ParseInt(const char*& text, int32_t* value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') return false;
  int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > int64_t(INT32_MAX) + 1) return false;
  }
  int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX) return false;
  *value = int32_t(result);
  text = p;
  return true;
}

bool ReadInt(const SettingSource& source, const char* name, int32_t* value) {
  char text[kSettingBufferSize];
  if (!source(name, text)) return false;
  const char* p = text;
  return ParseInt(p, value);
}

// "time/grams/meal". Fields that do not parse are 0: the drink stays in the
// list, where the user sees it and can delete it, and the entries after it
// are still loaded.
void ParseDrink(const char* text, DrinkEntry* drink) {
  int32_t* fields[3] = {&drink->timeMinutes, &drink->grams, &drink->withMeal};
  for (int32_t* field : fields) *field = 0;
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && *p++ != '/') return;
    if (!ParseInt(p, fields[i])) return;
  }
}

void WriteInt(const char* name, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(value));
  WriteSetting(name, text, kApplication);
}

}  // namespace

bool AppendDrink(DrinkLog* log, const DrinkEntry& drink) {
  if (log->drinkCount < 0 || log->drinkCount >= kMaxDrinks) return false;
  log->drinks[log->drinkCount] = drink;
  log->drinkCount += 1;
  return true;
}

void ResetDrinkLog(DrinkLog* log) {
  log->drinkCount = 0;
  log->sex = kFirstStartLog.sex;
  log->weightKg = kFirstStartLog.weightKg;
  log->editGrams = kFirstStartLog.editGrams;
  log->editWithMeal = kFirstStartLog.editWithMeal;
}

DrinkLog LoadDrinkLog(const SettingSource& source) {
  DrinkLog log = kFirstStartLog;
  char text[kSettingBufferSize];
  if (!source(kCountSetting, text)) return log;
  // A count that does not parse loads no drink; the stored entries stay in
  // the store untouched but for the count.
  int32_t count = 0;
  const char* p = text;
  if (!ParseInt(p, &count)) count = 0;
  if (count > kMaxDrinks) count = kMaxDrinks;
  if (count < 0) count = 0;
  log.drinkCount = count;
  for (int i = 0; i < log.drinkCount; ++i) {
    char name[kSettingBufferSize];
    std::snprintf(name, sizeof name, "%s%d", kDrinkSettingPrefix, i);
    if (!source(name, text)) {
      log.drinkCount = i;
      break;
    }
    ParseDrink(text, &log.drinks[i]);
  }
  if (!ReadInt(source, kWeightSetting, &log.weightKg)) log.weightKg = kFirstStartLog.weightKg;
  if (!ReadInt(source, kSexSetting, &log.sex)) log.sex = kFirstStartLog.sex;
  return log;
}

void SaveDrinkLog(const DrinkLog& log) {
  WriteInt(kCountSetting, log.drinkCount);
  for (int i = 0; i < log.drinkCount && i < kMaxDrinks; ++i) {
    char name[kSettingBufferSize];
    char text[48];
    std::snprintf(name, sizeof name, "%s%d", kDrinkSettingPrefix, i);
    std::snprintf(text, sizeof text, "%d/%d/%d", int(log.drinks[i].timeMinutes),
                  int(log.drinks[i].grams), int(log.drinks[i].withMeal));
    WriteSetting(name, text, kApplication);
  }
  WriteInt(kWeightSetting, log.weightKg);
  WriteInt(kSexSetting, log.sex);
}

CTipsographApp::CTipsographApp(const FrameConfig* configuration)
    : CFrameApp(configuration),
      DrinkLog(kFirstStartLog),
      ScreenLayout{},
      peak(0),
      limitHeight(0),
      samples{},
      heights{},
      frameLog{} {
  LoadLog();
}

CTipsographApp::~CTipsographApp() {
  SaveLog();
}

void CTipsographApp::LoadLog() {
  Log() = LoadDrinkLog(
      [](const char* name, char* buffer) { return ReadSetting(name, buffer, kApplication) != 0; });
  StartWatching(&Log());
}

void CTipsographApp::SaveLog() {
  DrinkLog last;
  {
    std::lock_guard<std::mutex> hold(logLock);
    SaveDrinkLog(Log());
    last = Log();
  }
  // The watcher sees the log as it ends too: a tap handled after the last
  // frame was drawn is in it.
  WatchLog(last);
}

void CTipsographApp::SnapshotLog() {
  {
    std::lock_guard<std::mutex> hold(logLock);
    TakeOutsideChanges(&Log());
    frameLog = Log();
  }
  // frameLog is the drawing thread's own: the taps need not wait for the
  // watcher.
  WatchLog(frameLog);
}
