// qzhost ordering: what the status window does about ink ordering and the
// low-ink monitor, for given ink levels: the ordering program started with
// its argument file, its ink-order dialog found and answered with "Remind
// me later", and the low-ink monitor started once per ink and state.
#pragma once

// `levels`: the percent left of cyan, magenta, yellow and black, comma
// separated (null: a default set with one ink low and one out).
int OrderingCommand(const wchar_t* printerName, const wchar_t* levels);
