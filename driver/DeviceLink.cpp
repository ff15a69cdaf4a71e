/*
 * Keeps one shared pointer to the caller's transport replacements, without owning them.
 */
#include "driver/DeviceLink.h"

namespace corvale {

namespace {
const PortLinks* g_pLinks = nullptr;
} // namespace

void SetPortLinks(const PortLinks* links)
{
    g_pLinks = links;
}

const PortLinks* ActivePortLinks()
{
    return g_pLinks;
}

} // namespace corvale
