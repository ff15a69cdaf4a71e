/*
 * Keeps the single host pointer the engine talks through, starting with a built-in one that
 * ignores progress, reports no keys and prints messages to standard error.
 */
#include "engine/EngineHost.h"

#include <cstdio>

#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

class CHeadlessHost : public IEngineHost {
public:
    void BeginProgress(const std::string&) override {}
    void ShowProgress(const std::string&, int) override {}
    void EndProgress() override {}
    bool TakeKeyPress(bool& wasEsc) override
    {
        wasEsc = false;
        return false;
    }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

CHeadlessHost theHeadlessHost;
IEngineHost* theHost = &theHeadlessHost;

} // namespace

IEngineHost& EngineHost()
{
    // Whatever shows engine messages needs the engine's strings.
    RegisterEngineStrings();
    return *theHost;
}

void SetEngineHost(IEngineHost* host)
{
    // Null restores the built-in host. The pointer is not owned, so an installed host must outlive
    // its use.
    theHost = host ? host : &theHeadlessHost;
}

} // namespace corvale
