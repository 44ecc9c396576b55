#include <fixthird/Third.h>

namespace fixthird {

int thirdValue()
{
    return 5;
}

} // namespace fixthird
