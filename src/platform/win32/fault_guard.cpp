#include "platform/fault_guard.h"

#include <windows.h>

#include <malloc.h>
#include <xmmintrin.h>

// MinGW's compiler has no __try/__except, so the guard is a frame of its own: a small
// assembly function that saves every callee-saved register, calls the work, and carries an
// exception handler in its unwind data. The system consults that handler during the search
// for a handler, on the faulting thread, before anything unwinds; only exceptions that no
// deeper frame (the host's own handlers inside its callbacks included) has taken reach it.

namespace {

// How this compiler's run-time raises a C++ exception ('GCC ' and 'GCC!'); the log names
// any C++ exception by the code the system's own compiler uses.
constexpr DWORD compilerThrowCode = 0x20474343;
constexpr DWORD compilerUnwindCode = 0x21474343;

// Where the assembly frame keeps the guard frame's address, from the stack pointer after its
// prologue (the establisher frame the system hands to the handler).
constexpr std::size_t frameSlotOffset = 192;

}  // namespace

struct GuardFrame {
    const char* component;
    FaultReporter report;
    FaultRecord fault;
    bool reported;
    bool reporting;   // a fault inside the reporter itself is not told again
};

extern "C" {
int vzGuardedCall(void (*work)(void*), void* context, GuardFrame* frame);
extern char vzGuardResume[];
EXCEPTION_DISPOSITION vzGuardHandler(EXCEPTION_RECORD* record, void* establisherFrame, CONTEXT* context,
                                     void* dispatcherContext);
}

// int vzGuardedCall(work, context, frame): 0 after the work returned, 1 when the handler
// sent control to vzGuardResume. The prologue is described to the unwinder exactly, so a
// C++ exception unwinds through this frame like any other.
asm(R"(
    .text
    .p2align 4
    .globl vzGuardedCall
    .def vzGuardedCall; .scl 2; .type 32; .endef
    .seh_proc vzGuardedCall
vzGuardedCall:
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    subq $200, %rsp
    .seh_stackalloc 200
    .seh_endprologue
    movdqu %xmm6, 32(%rsp)
    movdqu %xmm7, 48(%rsp)
    movdqu %xmm8, 64(%rsp)
    movdqu %xmm9, 80(%rsp)
    movdqu %xmm10, 96(%rsp)
    movdqu %xmm11, 112(%rsp)
    movdqu %xmm12, 128(%rsp)
    movdqu %xmm13, 144(%rsp)
    movdqu %xmm14, 160(%rsp)
    movdqu %xmm15, 176(%rsp)
    movq %r8, 192(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    call *%rax
    xorl %eax, %eax
    .globl vzGuardResume
vzGuardResume:
    movdqu 32(%rsp), %xmm6
    movdqu 48(%rsp), %xmm7
    movdqu 64(%rsp), %xmm8
    movdqu 80(%rsp), %xmm9
    movdqu 96(%rsp), %xmm10
    movdqu 112(%rsp), %xmm11
    movdqu 128(%rsp), %xmm12
    movdqu 144(%rsp), %xmm13
    movdqu 160(%rsp), %xmm14
    movdqu 176(%rsp), %xmm15
    addq $200, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rdi
    popq %rsi
    popq %rbx
    popq %rbp
    ret
    .seh_handler vzGuardHandler, @except
    .seh_endproc
)");

namespace {
void tell(GuardFrame& frame) {
    frame.reporting = true;
    frame.report(frame.component, frame.fault);
    frame.reporting = false;
    frame.reported = true;
}
}  // namespace

// Called only while the system searches for a handler (not while it unwinds).
__attribute__((used)) EXCEPTION_DISPOSITION vzGuardHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                            CONTEXT* context, void*) {
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
        record->ExceptionCode == compilerUnwindCode) {
        return ExceptionContinueSearch;
    }
    GuardFrame* frame = *reinterpret_cast<GuardFrame**>(static_cast<char*>(establisherFrame) + frameSlotOffset);
    const DWORD code = record->ExceptionCode;
    frame->fault.code = code == compilerThrowCode ? cppExceptionCode : code;
    frame->fault.address = reinterpret_cast<std::uintptr_t>(record->ExceptionAddress);
    frame->fault.threadId = GetCurrentThreadId();
    const bool nested = frame->reporting;
    if (code == compilerThrowCode && !nested) {
        // Told now, before the exception unwinds the work's frames (running their
        // destructors) on its way to runGuarded's catch.
        tell(*frame);
        return ExceptionContinueSearch;
    }
    if (code != stackOverflowCode && !nested) {
        tell(*frame);
    }
    // A stack overflow is told once the stack is back: the handler runs on the last page of
    // the stack, which a log writer must not be asked to fit into.
    //
    // Resume at the end of vzGuardedCall, whose saved registers are still on the stack: the
    // faulted frames are abandoned, none of their destructors runs. An exception raised as
    // non-continuable (another compiler's C++ throw) is resumed all the same.
    record->ExceptionFlags &= ~static_cast<DWORD>(EXCEPTION_NONCONTINUABLE);
    context->Rsp = reinterpret_cast<DWORD64>(establisherFrame);
    context->Rip = reinterpret_cast<DWORD64>(vzGuardResume);
    context->Rax = 1;
    return ExceptionContinueExecution;
}

bool runGuarded(const char* component, FaultReporter report, void (*work)(void*), void* context) {
    GuardFrame frame{component, report, {}, false, false};
    const unsigned int savedMxcsr = _mm_getcsr();
    try {
        if (vzGuardedCall(work, context, &frame) == 0) {
            return true;
        }
    } catch (...) {
        if (!frame.reported) {   // raised in a way the handler did not see
            report(component, FaultRecord{cppExceptionCode, 0, GetCurrentThreadId()});
        }
        return false;
    }
    // The abandoned frames restored nothing: the processor's floating-point mode (the audio
    // path sets flush-to-zero) comes back as the caller had it.
    _mm_setcsr(savedMxcsr);
    if (frame.fault.code == stackOverflowCode && !frame.reporting) {
        _resetstkoflw();   // the next overflow on this thread faults cleanly again
        report(component, frame.fault);
    }
    return false;
}

std::uint64_t currentThreadId() { return GetCurrentThreadId(); }
