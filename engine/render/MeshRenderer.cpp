/*
 * Keeps the enabled mesh renderers in the list that the renderer walks for each camera, and
 * exposes shape, size, colour and shadow casting to Fields. The pose fields stay out, being
 * rewritten per camera pass.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/Fields.h"
#include "engine/render/RenderList.h"

namespace engine {

MeshRenderer::~MeshRenderer() { RenderList<MeshRenderer>::Remove(*this); }
void MeshRenderer::OnEnable() { RenderList<MeshRenderer>::Add(*this); }
void MeshRenderer::OnDisable() { RenderList<MeshRenderer>::Remove(*this); }
const std::vector<MeshRenderer*>& MeshRenderer::All() { return RenderList<MeshRenderer>::Items(); }

void MeshRenderer::describe(Fields& f) {
    f.field("shape", &MeshRenderer::shape);
    f.field("size", &MeshRenderer::size);
    f.field("color", &MeshRenderer::color);
    f.field("castShadows", &MeshRenderer::castShadows);
}

}  // namespace engine
