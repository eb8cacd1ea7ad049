#include "seed.h"
namespace tolami {
bool seedDemo(App &) { return false; }
}
