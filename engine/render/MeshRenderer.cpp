#include "engine/render/MeshRenderer.h"

#include "engine/render/RenderList.h"

namespace engine {

MeshRenderer::~MeshRenderer() { RenderList<MeshRenderer>::Remove(*this); }
void MeshRenderer::OnEnable() { RenderList<MeshRenderer>::Add(*this); }
void MeshRenderer::OnDisable() { RenderList<MeshRenderer>::Remove(*this); }
const std::vector<MeshRenderer*>& MeshRenderer::All() { return RenderList<MeshRenderer>::Items(); }

}  // namespace engine
