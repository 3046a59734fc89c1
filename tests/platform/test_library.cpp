// A small library for the binding tests: two entries and, in one build, a version resource.
extern "C" __declspec(dllexport) int __cdecl WanTestAdd(int a, int b)
{
    return a + b;
}

extern "C" __declspec(dllexport) const char* __cdecl WanTestName()
{
    return "wan test library";
}
