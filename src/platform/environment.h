#pragma once

// Sets (or, with a null value, removes) an environment variable of this process so that the
// C runtime's own lookups see it. Tests use it to point the profile folders elsewhere.
void setEnvironmentVariable(const char* name, const char* value);
