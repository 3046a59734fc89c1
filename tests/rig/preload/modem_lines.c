/* Gives pseudo-terminals the modem lines of a real serial port, for the test runners only.
 *
 * A pseudo-terminal has no CTS, DSR or DCD, so the kernel refuses TIOCMGET and TIOCMSET. Wine then
 * ends every WaitCommEvent at once with an empty mask, and overlapped serial I/O cannot be tested
 * over a socat cable. Preloaded into Wine, this answers TIOCMGET with CTS and DSR and accepts the
 * writes of the lines, but only where the kernel refused them: a real port is left alone.
 *
 * It includes no system header so that it also builds with -m32 on a machine without the 32-bit C
 * library's development files; the 32-bit Wine imports the call as __ioctl_time64, which is wrapped
 * too. The real call is found with dlsym(RTLD_NEXT), resolved in the C library when loaded. */

typedef __builtin_va_list va_list;
#define va_start(ap, last) __builtin_va_start(ap, last)
#define va_arg(ap, type) __builtin_va_arg(ap, type)
#define va_end(ap) __builtin_va_end(ap)

/* Linux's x86 numbers, the same at both widths. */
#define TIOCMGET 0x5415
#define TIOCMBIS 0x5416
#define TIOCMBIC 0x5417
#define TIOCMSET 0x5418
#define TIOCM_CTS 0x020
#define TIOCM_DSR 0x100
#define RTLD_NEXT ((void*)-1l)
/* What a pseudo-terminal answers for the modem-line requests. */
#define EINVAL 22
#define ENOTTY 25

typedef int (*ioctl_fn)(int, unsigned long, void*);

extern void* dlsym(void* handle, const char* symbol);
extern int* __errno_location(void);

static int refused_by_terminal(void)
{
    int error = *__errno_location();
    return error == EINVAL || error == ENOTTY;
}

static int forward(const char* name, int fd, unsigned long request, void* arg)
{
    ioctl_fn real = (ioctl_fn)dlsym(RTLD_NEXT, name);
    if (!real)
        real = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");
    int result = real(fd, request, arg);
    if (result == 0 || !refused_by_terminal())
        return result;
    switch (request)
    {
    case TIOCMGET:
        *(int*)arg = TIOCM_CTS | TIOCM_DSR;
        return 0;
    case TIOCMSET:
    case TIOCMBIS:
    case TIOCMBIC:
        return 0;
    default:
        return result;
    }
}

#define WRAP(name)                                                                                           \
    int name(int fd, unsigned long request, ...)                                                             \
    {                                                                                                        \
        va_list ap;                                                                                          \
        va_start(ap, request);                                                                               \
        void* arg = va_arg(ap, void*);                                                                       \
        va_end(ap);                                                                                          \
        return forward(#name, fd, request, arg);                                                             \
    }

WRAP(ioctl)
WRAP(__ioctl_time64)
