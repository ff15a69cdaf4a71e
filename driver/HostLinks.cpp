/*
 * Looks up the host's links by symbol name at run time.
 */
#include "driver/HostLinks.h"

#include <dlfcn.h>

namespace corvale {

const CHostLinks* FindHostLinks()
{
    return static_cast<const CHostLinks*>(::dlsym(RTLD_DEFAULT, "QelHostLinks"));
}

} // namespace corvale
