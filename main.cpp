// zozeduv: a desktop clock with the dog ミポちゃん.
#include "core/Main.h"

int main(int argc, char *argv[])
{
    return Main(argc, argv);
}
