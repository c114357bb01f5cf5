#include "HandlerViews.h"

// The family handlers are not there yet: these keywords stay uninitialised.
std::unique_ptr<IOemKeywordHandler> MakeDestinationProfileHandler(IOemHandler*) { return nullptr; }
std::unique_ptr<IOemKeywordHandler> MakeCopiesHandler(IOemHandler*) { return nullptr; }
std::unique_ptr<IOemKeywordHandler> MakeImageableSizeHandler(IOemHandler*) { return nullptr; }
