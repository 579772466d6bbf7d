/*
 * Wraps one GPU filter object, created in each constructor and held for the instance's whole life,
 * so the pointer is never null. Every method forwards to it: name and algorithm number come from
 * its record, parameters from its values. SetFilterOpacity changes only the float of parameter 0
 * and writes the whole value back.
 */
#include "ImageFilter.h"

#include "GPUImageFilter.h"

CImageFilter::CImageFilter(int nAlgorithm)
    : m_pGPUFilter(std::make_unique<CGPUImageFilter>(nAlgorithm)) {}

CImageFilter::CImageFilter(std::string_view name)
    : m_pGPUFilter(std::make_unique<CGPUImageFilter>(name)) {}

CImageFilter::~CImageFilter() = default;

bool CImageFilter::IsValid() const { return m_pGPUFilter->GetProgram() != nullptr; }

UNI_VALUE CImageFilter::GetParam(int index) const { return m_pGPUFilter->GetValue(index); }

void CImageFilter::SetParam(int index, const UNI_VALUE& value) { m_pGPUFilter->SetValue(index, value); }

std::string CImageFilter::GetName() const { return m_pGPUFilter->GetRecord().strName; }

void CImageFilter::Use() { m_pGPUFilter->Use(); }

void CImageFilter::GetAlgorithmItem(_structAlgorithmItem& out) const { out = m_pGPUFilter->GetRecord(); }

int CImageFilter::GetAlgorithm() const { return m_pGPUFilter->GetRecord().nAlgorithm; }

const std::shared_ptr<scene::Program>& CImageFilter::GetProgram() const {
  return m_pGPUFilter->GetProgram();
}

void SetFilterOpacity(CImageFilter& filter, float opacity) {
  // The stored value is read first, so writing it back keeps every byte but the float.
  UNI_VALUE value = filter.GetParam(0);
  value.fValue = opacity;
  filter.SetParam(0, value);
}
