#include "app/app_main.h"

// The Linux launcher only hands the process arguments to the library, so
// the same start-up code runs here and behind the Windows host.
int main(int argc, char** argv)
{
    return ombla::appMain(argc, argv);
}
