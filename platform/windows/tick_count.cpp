// MinGW's thread library times its waits with GetTickCount64, which Windows XP lacks. Defining the
// import's pointer here keeps it out of the import table.

#include <windows.h>

namespace {

ULONGLONG WINAPI Milliseconds()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return count.QuadPart / frequency.QuadPart * 1000 +
           count.QuadPart % frequency.QuadPart * 1000 / frequency.QuadPart;
}

} // namespace

#ifdef _WIN64
decltype(&Milliseconds) tickCountImport asm("__imp_GetTickCount64") = Milliseconds;
#else
decltype(&Milliseconds) tickCountImport asm("__imp__GetTickCount64@0") = Milliseconds;
#endif
