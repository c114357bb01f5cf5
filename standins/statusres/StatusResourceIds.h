#pragma once
// Default polling period of the status window, in seconds, as text.
#define IDS_MONITOR_PERIOD 1340
