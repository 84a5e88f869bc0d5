// The browser build's entry: the page has prepared the file system (HOST.md, "Start-up").
#include "app/trainer/WebRun.hpp"

int main() {
    return cpr::startWebTrainer(cpr::webOptions("/page/script.txt"));
}
