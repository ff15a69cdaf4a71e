/*
 * Keeps a pointer to the service in use and sends both kinds of message through it.
 */
#include "app/AppServices.h"

#include "app/QtServices.h"
#include "platform/StringTable.h"

namespace corvale {

namespace {

CQtServices theQtServices;
// Stays non-null, since SetServices replaces null with theQtServices; Services relies on that.
IAppServices* theServices = &theQtServices;

} // namespace

IAppServices& Services()
{
    return *theServices;
}

void SetServices(IAppServices* services)
{
    theServices = services ? services : &theQtServices;
}

int AppMessageBox(int id, unsigned type)
{
    return Services().MessageBox(LoadString(id), type);
}

int AppMessageBox(const std::string& text, unsigned type)
{
    return Services().MessageBox(text, type);
}

} // namespace corvale
