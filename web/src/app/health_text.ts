// What the backend status line makes of health_check's answer: "ok (schema
// v22)" when all is well, anything else names a problem the user must see
// (a damaged schema, a backup restore that failed at this start).

/** True for the answer of a healthy backend. */
export function isHealthy(answer: string): boolean {
  return answer.startsWith("ok (");
}
