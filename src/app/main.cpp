#include "Unit1.h"
#include "application.h"
#include "tandrel/build_info.h"
#include "tandrel/platform/instance_guard.h"

int main(int, char** argv)
{
    // Before anything else: a second start ends here, silently and successfully.
    if (!tandrel::platform::claimSingleInstance(tandrel::kProductName))
        return 0;

    // The program takes no arguments, so Qt is not shown them either: options such as
    // -stylesheet or -platform would otherwise read files and change the window.
    int qtArgc = 1;
    char* qtArgv[] = { argv[0], nullptr };
    tandrel::Application app(qtArgc, qtArgv);
    TForm1 form;
    Form1 = &form;
    form.placeAtDesktopCentre();
    form.show();
    return app.exec();
}
