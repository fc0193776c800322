#NEXUS
[ID: 1234567890]
begin trees;
   translate
       1 Alpha,
       2 Beta,
       3 Gamma,
       4 Delta,
       5 Eps;
   tree rep.1 = ((2,3),(4,5),1);
   tree rep.11 = ((2,4),(3,5),1);
   tree rep.21 = ((2,3),(4,5),1);
   tree rep.31 = ((2,3),(4,5),1);
   tree rep.41 = ((2,5),(3,4),1);
   tree rep.51 = ((2,4),(3,5),1);
   tree rep.61 = ((2,3),(4,5),1);
   tree rep.71 = ((2,5),(3,4),1);
   tree rep.81 = ((2,4),(3,5),1);
   tree rep.91 = ((2,3),(4,5),1);
end;
