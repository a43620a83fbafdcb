// Short waits for the few places that poll (click detection, grab retries).
#pragma once

void sleep_a_little(int n);  // n microseconds; n < 1 returns at once
