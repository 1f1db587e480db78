#include "render/stop_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

// Built before it is needed: a signal handler may only unlink a name it already has.
char armedName[PATH_MAX];
volatile sig_atomic_t armed = 0;
// Where the handlers run: a fault may come from an overflowed stack.
alignas(16) char handlerStack[64 * 1024];

void removeArmed() {
    if (armed != 0) {
        ::unlink(armedName);
    }
}

void say(const char* text) {
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void onStop(int signal) {
    removeArmed();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void onFault(int signal) {
    removeArmed();
    char number[12] = {};
    int at = sizeof number - 1;
    int n = signal;
    do {
        number[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && at > 0);
    say("vevovu-render: stopped by a fault (signal ");
    say(number + at);
    say("), most likely inside the plug-in; no output was written\n");
    ::_exit(1);
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

}   // namespace

void installStopCleanup() {
    stack_t stack{};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    ::sigaltstack(&stack, nullptr);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        handle(signal, onStop);
    }
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        handle(signal, onFault);
    }
    // With the limit's signal ignored, the write that crosses it fails with EFBIG.
    ::signal(SIGXFSZ, SIG_IGN);
}

bool armStopCleanup(const std::string& name) {
    if (name.size() >= sizeof armedName) {
        return false;
    }
    armed = 0;
    std::memcpy(armedName, name.c_str(), name.size() + 1);
    armed = 1;
    return true;
}

void disarmStopCleanup() { armed = 0; }
