// The copies and imageable-size handlers as the views their keyword
// classes read, each bound to the call's vendor handler; null when one
// cannot be made.
#pragma once
#include <memory>

#include "KeywordHandler.h"

class IOemHandler;

std::unique_ptr<IOemKeywordHandler> MakeCopiesHandler(IOemHandler* vendor);
std::unique_ptr<IOemKeywordHandler> MakeImageableSizeHandler(IOemHandler* vendor);
