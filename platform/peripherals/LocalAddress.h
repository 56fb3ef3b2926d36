#pragma once
// The PC's own IPv4 address as dotted text: the first interface that is up and not the
// loopback; "0.0.0.0" when there is none.
#include <QString>

namespace localaddress {
QString ipv4();
}
