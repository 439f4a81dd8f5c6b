#include "RoundTrip.h"
