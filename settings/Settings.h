// Named text values of an application, kept under
// HKEY_CURRENT_USER\Software\Morvel\<application>. Every call opens the
// key, writes or reads one value and closes the key again.
#ifndef TIPSOGRAPH_SETTINGS_SETTINGS_H
#define TIPSOGRAPH_SETTINGS_SETTINGS_H

// Stores text under name; always returns 1 (a failure is silent).
int WriteSetting(const char* name, const char* text, const char* application);

// Reads the value name into buffer (at least kSettingBufferSize bytes) as a
// terminated text and returns 1; returns 0 and leaves buffer as it was when
// the key or the value is absent or the value is longer than 256 bytes.
int ReadSetting(const char* name, char* buffer, const char* application);

constexpr int kSettingBufferSize = 256;

// The text that ReadSetting gives for a stored value of size bytes: puts it
// into buffer (kSettingBufferSize bytes) and returns 1, or returns 0 and
// leaves buffer as it was when the value is too long to be read.
int SettingText(const void* data, unsigned long size, char* buffer);

#endif
