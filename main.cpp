// SPDX-License-Identifier: MIT
// zozeduv: a desktop clock with the dog ミポちゃん.
#include "app/Main.h"

int main(int argc, char *argv[])
{
    return Main(argc, argv);
}
