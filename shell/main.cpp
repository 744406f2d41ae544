#include <cstdio>

int main()
{
    std::fputs("Dovrakel version " DOVRAKEL_VERSION "\n", stdout);
    return 0;
}
