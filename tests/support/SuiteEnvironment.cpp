// Compiled into every test suite: the environment its tests run in, set before main and before Qt reads it.
// (ctest cannot carry more than one variable through discovered tests' properties in this CMake version.)
#include <cstdlib>

namespace
{
struct SuiteEnvironment
{
    SuiteEnvironment()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("LC_ALL", OSTRELAN_TEST_LOCALE, 1);
    }
};
const SuiteEnvironment g_SuiteEnvironment;
}  // namespace
