// A descriptor wait on no descriptors, so it works where usleep is unreliable.
#include "lib/sleep.h"

#include <sys/select.h>

void sleep_a_little(int n)
{
    if (n < 1)
        return;
    timeval tv{};
    tv.tv_sec = n / 1000000;
    tv.tv_usec = n % 1000000;
    select(0, nullptr, nullptr, nullptr, &tv);
}
