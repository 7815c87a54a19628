#include "tools/twindle/twindle_main.h"

int main(int argc, char** argv) {
    return twindle::TwindleMain(argc, argv);
}
