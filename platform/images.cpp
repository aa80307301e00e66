#include "platform/images.h"
TImage ImageFromFile(const String&, int) { return NullObject; }
void ReleaseImage(TImage) {}
int ImageWidth(TImage) { return 0; }
int ImageHeight(TImage) { return 0; }
void ImagesModuleInit() {}
const ImageData* GetImageData(TImage) { return nullptr; }
