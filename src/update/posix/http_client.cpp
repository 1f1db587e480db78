#include "update/http_request.h"

// The Linux build has no editor, so nothing asks for an update there and no HTTP client is
// linked in: every request fails, as on a machine without network.
bool httpGetText(const std::string&, std::string&) { return false; }
bool httpDownloadFile(const std::string&, const std::string&) { return false; }
