#pragma once
// The CyberSoft integrator's WS-Security header ("WSSecHeaderMdlIsl", unit "EntCyberSoft"):
// a UsernameToken with the user name and the password as text, whose element the class
// writes itself. Its fields UserName and PassWord are never written as members.
#include <QString>

namespace soap {

// The value of the token's wsu:Id: "SecurityToken-" and a fresh upper-case braced GUID.
QString CyberSoftSecurityTokenId();

} // namespace soap
