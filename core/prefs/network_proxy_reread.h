// The network group's proxy settings as the device's connection has them:
// read again each time a data connection comes up or goes down, held as
// run-time values of the group and never written to the preference file,
// so what the user stored in the file still wins.
#pragma once

#include "core/base/status/status.h"

class PortSystemInfo;
class PrefGroup;

// "Use HTTP", "Use HTTPS" and "Use FTP" with their servers from the
// system's proxy for each scheme, "No Proxy Servers" from its override
// list (none when the system has no list). -2 when memory runs out; the
// values set before the failure stay.
Status RereadNetworkProxy(PrefGroup* network, PortSystemInfo* system);
