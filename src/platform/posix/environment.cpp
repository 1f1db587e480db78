/*
 * Changes the process environment, replacing a value that already exists.
 */
#include "platform/environment.h"

#include <cstdlib>

void setEnvironmentVariable(const char* name, const char* value) {
    if (value == nullptr) {
        ::unsetenv(name);
    } else {
        ::setenv(name, value, 1);
    }
}
