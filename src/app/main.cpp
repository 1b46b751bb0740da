#include "Unit1.h"
#include "application.h"
#include "product.h"
#include "tandrel/platform/instance_guard.h"

int main(int argc, char** argv)
{
    // Before anything else: a second start ends here, silently and successfully.
    if (!tandrel::platform::claimSingleInstance(tandrel::kProductName))
        return 0;

    tandrel::Application app(argc, argv);
    TForm1 form;
    Form1 = &form;
    form.placeAtDesktopCentre();
    form.show();
    return app.exec();
}
