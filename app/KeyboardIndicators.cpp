#include "app/KeyboardIndicators.h"

#include <QGuiApplication>
#include <dlfcn.h>

namespace corvale {

namespace {

std::optional<bool> theScrollLock;

// The X library is loaded only to read the indicator, so the program needs no X headers to build
// and runs on other platforms without it.
bool ReadX11ScrollLock()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return false;
    static void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return false;
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using GetNamedIndicator = int (*)(void*, unsigned long, int*, int*, void*, int*);
    static auto internAtom = reinterpret_cast<InternAtom>(dlsym(library, "XInternAtom"));
    static auto getNamedIndicator = reinterpret_cast<GetNamedIndicator>(dlsym(library, "XkbGetNamedIndicator"));
    if (!internAtom || !getNamedIndicator)
        return false;
    const unsigned long name = internAtom(x11->display(), "Scroll Lock", 0);
    int on = 0;
    if (!name || !getNamedIndicator(x11->display(), name, nullptr, &on, nullptr, nullptr))
        return false;
    return on != 0;
}

} // namespace

bool CKeyboardIndicators::ScrollLock()
{
    return theScrollLock ? *theScrollLock : ReadX11ScrollLock();
}

void CKeyboardIndicators::SetScrollLock(std::optional<bool> state)
{
    theScrollLock = state;
}

} // namespace corvale
