/*
 * Paints a filled circle into a picture and turns that into an image pivoting on its centre.
 */
#include "overlay/Discs.hpp"

#include "platform/raster/VectorPainter.hpp"

namespace torvane {

std::shared_ptr<display2d::Image> Discs::make(int size, double radius, std::uint32_t rgb, double alpha)
{
    raster::Picture picture(size, size);
    {
        // Scoped so the painter is finished and gone before the picture is moved.
        raster::VectorPainter painter(picture);
        painter.noLine();
        painter.beginFill(rgb, alpha);
        painter.drawCircle(size / 2.0, size / 2.0, radius);
        painter.endFill();
        painter.finish();
    }
    auto image = display2d::Image::fromPicture(std::move(picture));
    image->setPivot(size / 2.0, size / 2.0);
    return image;
}

}  // namespace torvane
