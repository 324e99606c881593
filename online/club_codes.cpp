// Club protocol codes: error meanings and the seat mappings of received values.
#include "online/club_codes.h"

NetErrorMeaning ClassifyNetError(unsigned int code) {
  switch (code) {
    case NETERR_LOGIN_FAILED:
      return NetErrorMeaning::LoginFailed;
    case NETERR_SIGNED_IN_ELSEWHERE:
      return NetErrorMeaning::SignedInElsewhere;
    case NETERR_MESSAGE_REFUSED:
      return NetErrorMeaning::MessageRefused;
    default:
      // 2, 11, 12 and every closing code the game does not know.
      return NetErrorMeaning::ConnectionLost;
  }
}

int MirrorPoint(int point, int localSeat) {
  if (localSeat != 1 || point < 0 || point > 23) {
    return point;
  }
  return 23 - point;
}

CubeAccess CubeAccessFromWire(int wire, int localSeat) {
  switch (wire) {
    case 0:
      return CubeAccess::Nobody;
    case 1:
      return localSeat == 0 ? CubeAccess::User : CubeAccess::Opponent;
    case 2:
      return localSeat == 1 ? CubeAccess::User : CubeAccess::Opponent;
    default:
      return CubeAccess::Both;
  }
}
