// What the program says of itself to the page, once, as a JSON text: its
// controls (name, rectangle from the program's layout, and whether a tap
// on it takes something away), its limits, the person RESET gives, the
// page's requests and quick drinks, how the log's numbers are named
// (log_numbers.h) and how the store holds the log. The page keeps no copy
// of any of these.
#ifndef TIPSOGRAPH_WEB_WATCH_DESCRIPTION_H
#define TIPSOGRAPH_WEB_WATCH_DESCRIPTION_H

#include <string>

const std::string& ProgramDescription();

#endif
