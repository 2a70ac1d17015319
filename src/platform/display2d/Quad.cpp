/*
 * Sends the rectangle to the painter without a texture, so it batches with other plain quads.
 */
#include "platform/display2d/Quad.hpp"

#include "platform/display2d/Painter.hpp"

namespace torvane::display2d {

void Quad::draw(Painter& painter, const glm::dmat3& matrix, double alpha)
{
    painter.drawQuad(matrix, width_, height_, colour_, alpha);
}

}  // namespace torvane::display2d
